/*
 * A top-level window that collects report lines in a read-only, unwrapped, monospaced pane and,
 * when closed with its button, appends them to a log file for the current day under the data root.
 * AddLine and ClearLines keep lineCount_ in step with the pane. When the window is closed,
 * btnCloseClick uses savedFile_ and savedLines_ to append only the lines that an earlier save did
 * not already write to the same file. Button clicks reach the handlers through lambdas connected
 * in the constructor.
 */
#include "ntrip/uRTCMParsing.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <stdexcept>

#include "app/textfile.h"
#include "platform/clock.h"
#include "platform/paths.h"

TfRTCMParsing* fRTCMParsing = nullptr;

TfRTCMParsing::TfRTCMParsing(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("fRTCMParsing");
  setWindowTitle("RTCM Message Parser");
  resize(624, 441);
  MemoRTCM = new QPlainTextEdit(this);
  MemoRTCM->setObjectName("MemoRTCM");
  MemoRTCM->setReadOnly(true);
  MemoRTCM->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoRTCM->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoRTCM->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font("Consolas");
  font.setPointSize(9);
  MemoRTCM->setFont(font);
  btnClear = new QPushButton("Clear", this);
  btnClear->setObjectName("btnClear");
  btnClose = new QPushButton("Save && Close", this);
  btnClose->setObjectName("btnClose");
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(btnClear); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(btnClose); });
}

void TfRTCMParsing::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width(), h = height();
  // Fixed 8-pixel margins: the memo fills the window except the bottom 48 pixels, where both
  // 25-pixel-high buttons share one row, Clear on the left and Save & Close on the right.
  MemoRTCM->setGeometry(8, 8, w - 16, h - 48);
  btnClear->setGeometry(8, h - 34, 75, 25);
  btnClose->setGeometry(w - 136, h - 34, 128, 25);
}

void TfRTCMParsing::AddLine(const std::string& text) {
  MemoRTCM->appendPlainText(QString::fromStdString(text));
  ++lineCount_;
}

void TfRTCMParsing::ClearLines() {
  MemoRTCM->clear();
  lineCount_ = 0;
  // Zeroing savedLines_ together with the memo makes the next save start from the memo's first
  // line again.
  savedLines_ = 0;
}

void TfRTCMParsing::btnClearClick(QObject*) { ClearLines(); }

void TfRTCMParsing::btnCloseClick(QObject*) {
  if (lineCount_ > 0) {
    const std::string date = platform::Now().toString("yyyy-MM-dd").toStdString();
    const std::string folder = platform::DataRoot() + date + "/LOG";
    if (!QDir().mkpath(QString::fromStdString(folder)))
      throw std::runtime_error("Cannot create the folder " + folder);
    const std::string file = folder + "/" + date + " Quarix RTCM Parsing.log";
    const QStringList lines = MemoRTCM->toPlainText().split('\n');
    std::string text;
    for (int i = file == savedFile_ ? savedLines_ : 0; i < lines.size(); ++i) text += lines[i].toStdString() + "\n";
    if (!text.empty() && !AppendTextFile(file, text)) throw std::runtime_error("Cannot write " + file);
    savedFile_ = file;
    savedLines_ = static_cast<int>(lines.size());
  }
  // Reached only when nothing above threw, so a folder or write failure leaves the window open
  // with its text.
  close();
}
