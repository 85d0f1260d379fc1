// TFormSetup: the modal settings dialog. It keeps no settings of its own: it
// loads every field from the meter window at each show and writes them back,
// followed by a save of the settings file, only on OK.
#pragma once

#include <QComboBox>
#include <QDialog>

class TFormSmeter;

class TFormSetup : public QDialog {
  Q_OBJECT

 public:
  // Runs FormCreate, which copies the meter window's info texts.
  explicit TFormSetup(TFormSmeter& meter, QWidget* parent = nullptr);

  int ShowModal();

  QComboBox* ComboBoxPerseus = nullptr;

 private:
  TFormSmeter& FormSmeter;
};
