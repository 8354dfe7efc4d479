# Sources of the workbook reader and the box import (widget-free, part of veltara_core).
set(VELTARA_IMPORT_SOURCES)
