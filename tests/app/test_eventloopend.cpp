#include "app/eventloopend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pelgor;

namespace {

// Where the end is called from: the event loop itself, or a box's loop
// nested in it.
struct EndCase {
    const char* name;
    bool fromABox;
};

class EventLoopEndTest : public testing::TestWithParam<EndCase> {};

// Calls already queued behind the one that ends, in the same pass of the
// loop, are never handled; every loop under way returns with the status; an
// object whose deletion was asked for goes; once the end object has gone,
// events are handled again.
TEST_P(EventLoopEndTest, NothingQueuedIsHandledAndEveryLoopReturns) {
    std::vector<std::string> ran;
    QPointer<QObject> doomed = new QObject;
    int status = -1;
    {
        EventLoopEnd end;
        const auto ending = [&] {
            doomed->deleteLater();
            end.now(3);
            ran.push_back("the ending call returned");
        };
        // The ending call, and a call queued behind it in the same pass.
        const auto endThenQueued = [&] {
            QTimer::singleShot(0, ending);
            QTimer::singleShot(0, [&] { ran.push_back("queued behind the end"); });
        };
        if (GetParam().fromABox) {
            QTimer::singleShot(0, [&] {
                QEventLoop box;
                endThenQueued();
                box.exec();
                ran.push_back("the box returned");
            });
        } else {
            endThenQueued();
        }
        status = QCoreApplication::exec();
    }
    EXPECT_EQ(status, 3);
    if (GetParam().fromABox)
        EXPECT_EQ(ran, (std::vector<std::string>{"the ending call returned", "the box returned"}));
    else
        EXPECT_EQ(ran, std::vector<std::string>{"the ending call returned"});
    EXPECT_TRUE(doomed.isNull());

    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled);
}

INSTANTIATE_TEST_SUITE_P(From, EventLoopEndTest,
                         testing::Values(EndCase{"TheEventLoop", false}, EndCase{"ABox", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
