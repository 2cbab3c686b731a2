/*
 * Builds a fixed 320 x 160 white dialog with the product name and version centred in a panel,
 * above an OK button that accepts it. Each time it is shown, it moves itself to the centre of the
 * rectangle its centreOn callback returns. It stays where it is when no callback was given or the
 * callback returns nothing.
 */
#include "app/About.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TformAbout* formAbout = nullptr;

#ifndef QUARIX_VERSION
// This version text is used only when the build defines none; it is appended to "Version " in the
// label.
#define QUARIX_VERSION "1.0.0"
#endif

TformAbout::TformAbout(CentreArea centreOn, QWidget* parent) : QDialog(parent), centreOn_(std::move(centreOn)) {
  setObjectName("formAbout");
  setWindowTitle("About Quarix Depthmark");
  // Fixed size, no border icons, white.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  Panel1 = new QWidget(this);
  auto* panelLayout = new QVBoxLayout(Panel1);
  lProduct = new QLabel("Quarix Depthmark", Panel1);
  QFont productFont("Arial");
  productFont.setPixelSize(19);
  productFont.setBold(true);
  lProduct->setFont(productFont);
  lProduct->setAlignment(Qt::AlignCenter);
  lVersion = new QLabel(QStringLiteral("Version ") + QUARIX_VERSION, Panel1);
  QFont versionFont = lVersion->font();
  versionFont.setBold(true);
  lVersion->setFont(versionFont);
  lVersion->setAlignment(Qt::AlignCenter);
  panelLayout->addStretch();
  panelLayout->addWidget(lProduct);
  panelLayout->addWidget(lVersion);
  panelLayout->addStretch();

  OKButton = new QPushButton("OK", this);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Panel1, 1);
  layout->addWidget(OKButton);
  setFixedSize(320, 160);
}

// Shown in the centre of the main window.
void TformAbout::showEvent(QShowEvent* event) {
  // The dialog steps back half its size from the centre: a main rectangle centred at (500, 400)
  // puts the 320 x 160 dialog's corner at (340, 320).
  if (const std::optional<QRect> main = centreOn_ ? centreOn_() : std::nullopt) {
    move(main->center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
}
