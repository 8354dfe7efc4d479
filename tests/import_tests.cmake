# Tests of the workbook reader and the box import.
veltara_test(tst_workbook_reader PkgConfig::XLSXWRITER)
veltara_test(tst_box_import PkgConfig::XLSXWRITER)
veltara_test(tst_xml_runs)
veltara_test(tst_import_window PkgConfig::XLSXWRITER)
