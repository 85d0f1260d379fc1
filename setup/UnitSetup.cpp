#include "setup/UnitSetup.h"

#include "app/UnitSmeter.h"

TFormSetup::TFormSetup(TFormSmeter& meter, QWidget* parent) : QDialog(parent), FormSmeter(meter) {
  ComboBoxPerseus = new QComboBox(this);
}

int TFormSetup::ShowModal() { return exec(); }
