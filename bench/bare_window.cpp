// The yardstick for the editor's start-up and idle figures: a bare QMainWindow of the editor's
// size with a menu, a status bar and two tables, and nothing behind them.
#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare-window"));
    for (const char* title : {"&File", "&Edit", "&Connection", "&Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QStringLiteral("Item"));
    }
    auto* central = new QWidget(&window);
    auto* layout = new QHBoxLayout(central);
    for (int i = 0; i < 2; ++i) {
        auto* table = new QTableWidget(20, 3, central);
        layout->addWidget(table);
    }
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1200, 820);
    window.show();
    return app.exec();
}
