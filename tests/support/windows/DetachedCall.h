#pragma once
// A call on a thread of its own that the test never joins: a call that does not return
// fails the case through a bounded wait on the future, instead of hanging the program. The
// call may outlive the case, so it owns everything it uses (capture by value).

#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

template <typename Fn>
std::future<std::invoke_result_t<Fn>> CallDetached(Fn fn)
{
    using Result = std::invoke_result_t<Fn>;
    const auto task = std::make_shared<std::packaged_task<Result()>>(std::move(fn));
    std::future<Result> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return result;
}
