// tovrel-screengrab X Y WIDTH HEIGHT OUT.png
//
// Saves a rectangle of the X display (DISPLAY) as a PNG file once a window
// shows there: it grabs the rectangle until it is no longer one plain colour
// and two grabs in a row agree, so the window has been drawn completely.
// scripts/screenshot.sh uses it to take the README's picture under Xvfb.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <iostream>
#include <string>

namespace {

constexpr int kAttempts = 200;
constexpr int kPauseMs = 50;

bool PlainColour(const QImage& image) {
    if (image.isNull()) return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

bool ParseInt(const char* text, int& value) {
    try {
        size_t used = 0;
        value = std::stoi(text, &used);
        return used == std::string(text).size();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int x = 0, y = 0, width = 0, height = 0;
    if (argc != 6 || !ParseInt(argv[1], x) || !ParseInt(argv[2], y) || !ParseInt(argv[3], width) ||
        !ParseInt(argv[4], height) || width <= 0 || height <= 0) {
        std::cerr << "Usage: tovrel-screengrab X Y WIDTH HEIGHT OUT.png\n";
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::cerr << "tovrel-screengrab: no screen\n";
        return 1;
    }
    QImage previous;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QImage image = screen->grabWindow(0, x, y, width, height).toImage();
        if (!PlainColour(image) && image == previous) {
            if (!image.save(QString::fromLocal8Bit(argv[5]), "PNG")) {
                std::cerr << "tovrel-screengrab: cannot write " << argv[5] << "\n";
                return 1;
            }
            return 0;
        }
        previous = image;
        QThread::msleep(kPauseMs);
    }
    std::cerr << "tovrel-screengrab: nothing was shown at " << x << "," << y << "\n";
    return 1;
}
