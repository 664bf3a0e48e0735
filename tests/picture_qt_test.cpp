// The pictures compiled into the Qt backend.
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace kestrum {
namespace {

TEST(PictureQt, PicturesInResources) {
  struct TPicture {
    const char* path;
    QSize size;
  };
  // Each ":/" path is looked up in the Qt resource system. A null image means it is missing or
  // does not decode, and the size is checked against the known one.
  for (const TPicture& p : {TPicture{":/halvorwick-logo.jpg", {200, 118}}, TPicture{":/kestrum-16.png", {16, 16}},
                            TPicture{":/kestrum-32.png", {32, 32}}}) {
    const QImage image(QString::fromLatin1(p.path));
    EXPECT_FALSE(image.isNull()) << p.path;
    EXPECT_EQ(image.size(), p.size) << p.path;
  }
}

}  // namespace
}  // namespace kestrum
