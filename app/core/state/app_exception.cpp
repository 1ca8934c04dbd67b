#include "core/state/app_exception.h"

#include "core/json/json.h"

#include <any>
#include <functional>
#include <optional>
#include <typeinfo>
#include <variant>

namespace quillory {

bool isProgramError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error&) {
        return true;
    } catch (const JsonTypeError&) {
        return true;
    } catch (const std::bad_cast&) {
        return true;
    } catch (const std::bad_typeid&) {
        return true;
    } catch (const std::bad_variant_access&) {
        return true;
    } catch (const std::bad_optional_access&) {
        return true;
    } catch (const std::bad_function_call&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString errorText(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace quillory
