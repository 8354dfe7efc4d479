# Tests of the load layer: tables worked by hand and a real catalogue.
veltara_test(tst_pallet_pattern)
veltara_test(tst_stack_strength)
veltara_test(tst_fit_search)
veltara_test(tst_board_grades)
# The routes through the real server with a real HTTP client.
veltara_test(tst_load_api Qt6::Network)
# The three views of the window, found by objectName.
veltara_test(tst_load_window)
