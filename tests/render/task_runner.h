#pragma once

#include "support/await_task.h"

// The render tests' names for the shared task runner of the tests.
namespace rendertask {

template <typename T>
T run(QCoro::Task<T> task, int timeoutMs)
{
    return quillory::testing::awaitTask(std::move(task), timeoutMs);
}

using quillory::testing::waitUntil;

} // namespace rendertask
