#include <QCoreApplication>
#include <gtest/gtest.h>

// The async and state tests once more, built with AddressSanitizer: a
// coroutine frame used after free or never freed fails the run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
