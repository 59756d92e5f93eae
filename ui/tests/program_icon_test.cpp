// The program's icon: drawn in every size the platforms ask for, and the icon of every window
// the program sets up.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "ui/controls.h"

namespace {

// The share of a picture's pixels that are not transparent.
double Covered(const QImage& image) {
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return static_cast<double>(opaque) / (image.width() * image.height());
}

TEST(ProgramIcon, EverySizeIsDrawnFromTheOnePicture) {
    const QIcon icon = ProgramIcon();
    for (const int size : {ACCOUNTS_ICON_SIZES}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage drawn = icon.pixmap(size).toImage();
        ASSERT_EQ(drawn.size(), QSize(size, size));
        // The rounded tile covers most of the square and leaves its corners clear.
        EXPECT_GT(Covered(drawn), 0.8);
        EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    }
}

TEST(ProgramIcon, IsTheIconOfAWindowTheProgramSetsUp) {
    QWidget window;
    SetUpFixedWindow(&window, "window", QSize(100, 100), QSize(106, 128));
    EXPECT_EQ(window.windowIcon().availableSizes(), ProgramIcon().availableSizes());
    EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
