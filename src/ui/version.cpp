#include "ui/version.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>

#include "ui/font.h"
#include "ui/guard.h"

namespace kestrum {

TDlgVersion::TDlgVersion(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("DlgVersion"));
  setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  setFont(WindowFont());
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  setFixedSize(200, 181);
  // An explicit place keeps QDialog from centring the box over its parent; once
  // shown, the box keeps whatever place it had when it was hidden.
  move(412, 191);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 200, 118);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setPixmap(QPixmap(QStringLiteral(":/halvorwick-logo.jpg")));
  Image1->setCursor(Qt::PointingHandCursor);
  Image1->installEventFilter(this);

  Button1 = new QPushButton(QStringLiteral("閉じる"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(64, 152, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  Label1 = new QLabel(QStringLiteral("Version:1.02"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 120, 61, 12);
  FitToText(Label1);

  Label2 = new QLabel(QStringLiteral("Copyright (C) 2026 Halvorwick"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(16, 136, 178, 12);
  FitToText(Label2);

  for (QLabel* label : {Image1, Label1, Label2}) label->setFocusPolicy(Qt::NoFocus);
}

void TDlgVersion::Image1Click() {
  QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerUrl)));
}

void TDlgVersion::reject() {}

bool TDlgVersion::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Image1->rect().contains(mouse->position().toPoint())) {
      Guarded([this] { Image1Click(); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TDlgVersion::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Button1->setFocus(Qt::OtherFocusReason);
}

}  // namespace kestrum
