#include "pictures/fonts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

namespace pelgor {
namespace {

// Runs the event loop until `done` or five seconds have passed.
template <typename Done> bool processEventsUntil(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The list is read on another thread; the caller hears of it once, on its own
// thread, from its event loop, and the list is then there for its windows.
TEST(Fonts, TheListReadInTheBackgroundIsReportedOnTheCallersThread) {
    QObject context;
    int calls = 0;
    QThread* calledOn = nullptr;
    std::future<void> list = loadFontListInBackground(&context, [&] {
        ++calls;
        calledOn = QThread::currentThread();
    });
    ASSERT_TRUE(list.valid());
    list.wait();
    // Not before the event loop has run.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(processEventsUntil([&] { return calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledOn, QThread::currentThread());
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("IPAGothic")));
}

// A caller gone by the time the list has been read is not called.
TEST(Fonts, NoReportReachesACallerThatIsGone) {
    auto context = std::make_unique<QObject>();
    bool called = false;
    std::future<void> list = loadFontListInBackground(context.get(), [&] { called = true; });
    list.wait();
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// Each font name the windows use is drawn with the font that stands in for it.
TEST(Fonts, EachWindowsNameIsDrawnWithItsStandIn) {
    substituteFonts();
    struct Case {
        QString family;
        QString drawnWith;
    };
    const Case cases[] = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("System"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic")},
        {QStringLiteral(u"ＭＳ ゴシック"), QStringLiteral("IPAGothic")},
        {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic")},
        {QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family.toStdString());
        EXPECT_EQ(QFontInfo(QFont(c.family)).family().toStdString(), c.drawnWith.toStdString());
    }
}

} // namespace
} // namespace pelgor
