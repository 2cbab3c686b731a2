#pragma once
#include <QDialog>

#include "app/centring.h"

class QLabel;
class QPushButton;
class QWidget;

// The About box: product name and version, and an OK button. It shows in the
// centre of centreOn (the shown main window's frame).
class TformAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TformAbout(CentreArea centreOn = {}, QWidget* parent = nullptr);

  QWidget* Panel1 = nullptr;
  QLabel* lProduct = nullptr;
  QLabel* lVersion = nullptr;
  QPushButton* OKButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  CentreArea centreOn_;
};

extern TformAbout* formAbout;
