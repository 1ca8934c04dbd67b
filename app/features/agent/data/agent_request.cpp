#include "features/agent/data/agent_request.h"

namespace quillory {

Json AgentTurn::toJson() const
{
    Json out = Json::object();
    out["role"] = json::toStd(role);
    out["text"] = json::toStd(text);
    return out;
}

Json AgentRequest::toJson() const
{
    Json out = Json::object();
    out["sessionId"] = json::toStd(sessionId);
    out["prompt"] = json::toStd(prompt);
    out["document"] = document ? document->toJson() : Json(nullptr);
    out["currentPage"] = currentPage ? Json(*currentPage) : Json(nullptr);
    Json files = Json::array();
    for (const AgentAttachment& a : attachments)
        files.push_back(a.toJson());
    out["attachments"] = std::move(files);
    Json turns = Json::array();
    for (const AgentTurn& t : history)
        turns.push_back(t.toJson());
    out["history"] = std::move(turns);
    return out;
}

} // namespace quillory
