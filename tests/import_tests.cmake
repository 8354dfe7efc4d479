# Tests of the workbook reader and the box import.
veltara_test(tst_workbook_reader PkgConfig::XLSXWRITER)
veltara_test(tst_box_import PkgConfig::XLSXWRITER)
veltara_test(tst_xml_runs)
veltara_test(tst_import_window PkgConfig::XLSXWRITER)
# The command-line import runs the real program, copied into a program folder of the test's.
veltara_test(tst_import_command PkgConfig::XLSXWRITER)
add_dependencies(tst_import_command veltara)
target_compile_definitions(tst_import_command PRIVATE VELTARA_EXECUTABLE="$<TARGET_FILE:veltara>")
