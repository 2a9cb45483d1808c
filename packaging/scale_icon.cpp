// scale_icon SOURCE.png TARGET.png SIZE
// Writes a smoothly scaled square copy of the application icon, for the sizes of the icon theme that no drawn
// picture exists for.
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: scale_icon SOURCE.png TARGET.png SIZE\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    const int size = QString::fromLatin1(argv[3]).toInt();
    if (source.isNull() || size <= 0) {
        std::fprintf(stderr, "scale_icon: cannot read %s or bad size %s\n", argv[1], argv[3]);
        return 1;
    }
    const QImage scaled = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return scaled.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
