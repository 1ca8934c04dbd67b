#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillory"));
    window.setGeometry(60, 40, 1480, 900);
    window.show();
    return app.exec();
}
