#include "features/update/app_exit.h"

namespace quillory {

namespace {

class FunctionAppExit final : public AppExit {
public:
    FunctionAppExit(std::function<void(Answer)> request, std::function<void(int)> quit)
        : request_(std::move(request)), quit_(std::move(quit))
    {
    }

    void request(Answer answer) override
    {
        // Without a request function the refusal is given at once, before this call returns, so
        // the caller is not left waiting.
        if (request_)
            request_(std::move(answer));
        else
            answer(false);
    }

    void quit(int code) override
    {
        if (quit_)
            quit_(code);
    }

private:
    std::function<void(Answer)> request_;
    std::function<void(int)> quit_;
};

std::shared_ptr<AppExit>& installed()
{
    static std::shared_ptr<AppExit> exit;
    return exit;
}

} // namespace

std::shared_ptr<AppExit> AppExit::make(std::function<void(Answer)> request, std::function<void(int)> quit)
{
    return std::make_shared<FunctionAppExit>(std::move(request), std::move(quit));
}

std::shared_ptr<AppExit> AppExit::current()
{
    if (auto exit = installed())
        return exit;
    return make(nullptr, nullptr);
}

void AppExit::setCurrent(std::shared_ptr<AppExit> exit)
{
    installed() = std::move(exit);
}

} // namespace quillory
