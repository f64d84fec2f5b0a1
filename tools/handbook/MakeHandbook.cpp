// Lays out a Markdown text as an A4 PDF: kx-handbook <source.md> <output.pdf> [title].

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <cstdio>

// Parses the whole Markdown source into one text document, then prints it through a PDF writer
// into a save file that replaces the target only on commit. Returns 2 for a wrong argument count,
// 1 when a file cannot be opened or written, 0 on success.
int main(int argc, char** argv) {
    // Fonts and text layout need a live application object, even without a window.
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kx-handbook <source.md> <output.pdf> [title]\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kx-handbook: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    QFont font("DejaVu Sans");
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    document.setDefaultStyleSheet(
        "h1 { color: #1f4e79; } h2 { color: #1f4e79; } code { font-family: 'DejaVu Sans Mono'; }");
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    // Written beside the target and renamed over it, so that a failed run leaves no half file.
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "kx-handbook: cannot write %s\n", argv[2]);
        return 1;
    }
    {
        // The block destroys the writer before the commit, while its device still exists.
        QPdfWriter pdf(&output);
        pdf.setTitle(argc == 4 ? QString::fromUtf8(argv[3]) : QString::fromUtf8("Kestrion 调试软件手册"));
        pdf.setCreator("Kestrion");
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
        // Dots per inch: the 170 mm between the side margins become about 2008 dots.
        pdf.setResolution(300);
        document.print(&pdf);
    }
    // Printing returns no status, so an earlier write error shows up here.
    if (!output.commit()) {
        std::fprintf(stderr, "kx-handbook: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
