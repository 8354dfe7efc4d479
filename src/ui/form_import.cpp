// Importing box sizes from a workbook into the current standard.
#include "main_form.h"

void TStandardsMainForm::ImportExcel() {
    // Filled in with the workbook reader.
}
