#include "app/numberedit.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "app/typednumber.h"
#include "platform/prompts.h"

bool ShowStoredNumber(QLineEdit* edit, bool integer) {
  const std::string text = edit->text().toStdString();
  double v = 0;
  int n = 0;
  if (!(integer ? ReadTypedInteger(text, n) : ReadTypedNumber(text, v))) return false;
  const std::string stored = StoredNumberText(text);
  if (stored != text) edit->setText(QString::fromStdString(stored));
  return true;
}

void RefuseTypedText(QLineEdit* edit, const std::string& message) {
  const QSignalBlocker quiet(edit);
  prompts::ShowMessage(QString::fromStdString(message));
  // The keyboard comes back to the edit, in its own window, whatever
  // window the message's closing handed it to.
  edit->window()->activateWindow();
  edit->setFocus();
}
