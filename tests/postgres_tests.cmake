# Every catalogue test runs twice: on SQLite, and on a throw-away PostgreSQL server that the
# fixture below starts for the run (initdb into a folder of its own, listening only on a Unix
# socket there) and stops at the end. If the server cannot start, its setup test fails and so
# does every test that needs it: they are never skipped.
string(MD5 VELTARA_PG_HASH "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${VELTARA_PG_HASH}" 0 12 VELTARA_PG_HASH)
# Short and outside the source tree: a socket path has a length limit, and the server's own user
# must be able to reach the folder.
set(VELTARA_PG_DIR "/tmp/veltara-pg-${VELTARA_PG_HASH}")
set(VELTARA_PG_SCRIPT "${CMAKE_CURRENT_SOURCE_DIR}/postgres/server.sh")

add_test(NAME postgres_server_start COMMAND ${VELTARA_PG_SCRIPT} start ${VELTARA_PG_DIR})
set_tests_properties(postgres_server_start PROPERTIES FIXTURES_SETUP postgres)
add_test(NAME postgres_server_stop COMMAND ${VELTARA_PG_SCRIPT} stop ${VELTARA_PG_DIR})
set_tests_properties(postgres_server_stop PROPERTIES FIXTURES_CLEANUP postgres)

# Registers the PostgreSQL run of a test executable already made by veltara_test().
function(veltara_on_postgres name)
    add_test(NAME ${name}_postgres COMMAND ${name})
    set_tests_properties(${name}_postgres PROPERTIES
        ENVIRONMENT "${VELTARA_TEST_ENV};VELTARA_TEST_POSTGRES=${VELTARA_PG_DIR};VELTARA_PG_SCRIPT=${VELTARA_PG_SCRIPT}"
        FIXTURES_REQUIRED postgres)
endfunction()

foreach(test tst_catalogue_dialect tst_seed_loader tst_catalogue_browser tst_box_import
             tst_documents tst_startup tst_import_window tst_import_command tst_board_grades
             tst_fit_search tst_board_profile_store tst_picker_output tst_window_state
             tst_main_window_layout tst_integrations tst_blank_view tst_load_window)
    veltara_on_postgres(${test})
endforeach()

# What only PostgreSQL does: a server that goes away and comes back, changes pushed to other
# desktops. It starts a second server of its own, which it stops and starts again.
veltara_test(tst_postgres PkgConfig::XLSXWRITER Qt6::Network)
set_tests_properties(tst_postgres PROPERTIES
    ENVIRONMENT "${VELTARA_TEST_ENV};VELTARA_TEST_POSTGRES=${VELTARA_PG_DIR};VELTARA_PG_SCRIPT=${VELTARA_PG_SCRIPT}"
    FIXTURES_REQUIRED postgres)
