# Tests of the load layer: tables worked by hand and a real catalogue.
veltara_test(tst_pallet_pattern)
veltara_test(tst_stack_strength)
veltara_test(tst_fit_search)
veltara_test(tst_board_grades)
