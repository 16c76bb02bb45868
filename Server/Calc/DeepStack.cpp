/*
 * Runs the caller's work on a new POSIX thread whose stack size is set through an attribute
 * object, and blocks until it ends. The work and any exception it throws travel through one
 * DeepStackCall shared by both threads.
 */
#include "Server/Calc/DeepStack.h"

#include <pthread.h>

#include <exception>
#include <system_error>

namespace wbs {
namespace {

struct DeepStackCall {
    const std::function<void()>* work;
    std::exception_ptr failure;
};

extern "C" void* RunDeepStackCall(void* aCall)
{
    DeepStackCall& call = *static_cast<DeepStackCall*>(aCall);
    // An exception must not leave a thread's start function, which would end the process, so it is
    // stored for the waiting caller.
    try {
        (*call.work)();
    } catch (...) {
        call.failure = std::current_exception();
    }
    return nullptr;
}

// Destroys the attribute object however the function is left.
class ThreadAttributes {
public:
    ThreadAttributes()
    {
        // Throwing here keeps the destructor from running on attributes that were never
        // initialised.
        if (const int error = pthread_attr_init(&mAttributes); error != 0)
            throw std::system_error(error, std::generic_category(), "pthread_attr_init");
    }
    ~ThreadAttributes() { pthread_attr_destroy(&mAttributes); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    pthread_attr_t* Get() noexcept { return &mAttributes; }

private:
    pthread_attr_t mAttributes;
};

} // namespace

void RunWithStack(std::size_t aStackBytes, const std::function<void()>& aWork)
{
    ThreadAttributes attributes;
    if (const int error = pthread_attr_setstacksize(attributes.Get(), aStackBytes); error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_attr_setstacksize");
    DeepStackCall call{&aWork, nullptr};
    pthread_t thread;
    if (const int error = pthread_create(&thread, attributes.Get(), RunDeepStackCall, &call); error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_create");
    // The thread uses call, which lives on this stack frame, so the join must come before failure
    // is read or the function returns.
    pthread_join(thread, nullptr);
    if (call.failure)
        std::rethrow_exception(call.failure);
}

} // namespace wbs
