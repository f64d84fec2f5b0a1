// Every input of the HTML text drawer's fuzz corpus, seeds and past findings alike, through the
// fuzz body in the ordinary build; an input that hangs is failed by the test watchdog.

#include "FuzzHtmlMarkup.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(HtmlCorpusReplay, RunsEveryInputCleanly) {
    const QDir folder(QStringLiteral(KESTRION_FUZZ_CORPUS "/html_markup"));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(fuzzHtmlMarkup(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())), 0);
    }
}

} // namespace
