# Tests of the workbook reader and the box import.
