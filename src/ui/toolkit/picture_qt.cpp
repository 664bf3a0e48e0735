/*
 * Shows a compiled-in picture in a centred, unfocusable QLabel and turns left clicks on it into
 * OnClick. A TClickFilter, created as the label's child, watches the label's events and holds a
 * reference to the TPicture's OnClick member, so a handler set after construction is still the one
 * called. Click() drives the same path by sending a synthetic release to the label.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include "ui/guard.h"
#include "ui/toolkit/native_qt.h"

namespace kestrum::ui {
namespace {

QLabel* Picture(const TControl& control) { return static_cast<QLabel*>(qt::WidgetOf(control)); }

// Turns a left click (pressed and released over the picture) into its handler.
class TClickFilter : public QObject {
 public:
  // Being the label's QObject child, the filter is deleted by Qt together with the label.
  TClickFilter(QLabel* picture, std::function<void()>& handler) : QObject(picture), handler_(handler) {
    picture->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* picture = static_cast<QLabel*>(parent());
    if (watched == picture && event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Only the release is checked, with no matching press, so a release that is dragged off the
      // picture is ignored and passed on.
      if (mouse->button() == Qt::LeftButton && picture->rect().contains(mouse->position().toPoint())) {
        if (handler_) Guarded(handler_);
        // The click is consumed even when no handler is set.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()>& handler_;
};

}  // namespace

TPicture::TPicture(TContainer& parent, const char* name, const char* image, TRect bounds)
    : TControl(qt::NativeOf(qt::Place(new QLabel(qt::ParentOf(parent)), name, bounds))) {
  QLabel* picture = Picture(*this);
  picture->setAlignment(Qt::AlignCenter);
  // The program's pictures are compiled into it, at ":/<file name>".
  picture->setPixmap(QPixmap(QStringLiteral(":/") + QLatin1String(image)));
  picture->setFocusPolicy(Qt::NoFocus);
  new TClickFilter(picture, OnClick);
}

TSize TPicture::PictureSize() const {
  const QPixmap pixmap = Picture(*this)->pixmap();
  // A pixmap that failed to load (no such resource) is null and yields an empty size.
  return pixmap.isNull() ? TSize{} : TSize{pixmap.width(), pixmap.height()};
}

void TPicture::SetPointingHand() { Picture(*this)->setCursor(Qt::PointingHandCursor); }
bool TPicture::PointingHand() const { return Picture(*this)->cursor().shape() == Qt::PointingHandCursor; }

void TPicture::Click() {
  QLabel* picture = Picture(*this);
  // The centre always passes the filter's contains test.
  const QPointF centre = QRectF(picture->rect()).center();
  QMouseEvent release(QEvent::MouseButtonRelease, centre, picture->mapToGlobal(centre), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers synchronously through the filter, so OnClick has run by the time Click
  // returns.
  QCoreApplication::sendEvent(picture, &release);
}

}  // namespace kestrum::ui
