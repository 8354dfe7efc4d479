# Sources of the workbook reader and the box import (widget-free, part of veltara_core).
set(VELTARA_IMPORT_SOURCES
    src/import/workbook.cpp
    src/import/xlsx_reader.cpp
    src/import/xml_runs.cpp
    src/import/compound_file.cpp
    src/import/xls_reader.cpp
    src/import/header_names.cpp
    src/import/box_import.cpp
)
