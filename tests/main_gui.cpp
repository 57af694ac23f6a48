/*
 * Builds the application object first, because the locale check and the tests depend on it.
 */
#include <QApplication>

#include "locale_guard.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!expectedLocaleIsActive())
        return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
