#include "agent_service_routes.h"

#include <QUuid>

namespace quillory::testing {

ScriptedReply runReply(const Json& script, int status)
{
    ScriptedReply reply = ScriptedReply::stream(status);
    for (const Json& step : script) {
        if (step.contains("pause")) {
            reply.pause(step["pause"].get<int>());
        } else if (step.contains("keepAlive")) {
            const int every = step["keepAlive"].value("every", 100);
            const int times = step["keepAlive"].value("times", 1);
            for (int i = 0; i < times; ++i)
                reply.pause(every).write(" \n");
        } else if (step.contains("raw")) {
            reply.write(QByteArray::fromStdString(step["raw"].get<std::string>()));
        } else if (step.contains("stall")) {
            reply.stall();
        } else if (step.contains("cut")) {
            reply.cut();
        } else {
            reply.line(step);
        }
    }
    return reply;
}

Json cleanReview(const QString& revision)
{
    return Json{{"revision", json::toStd(revision)}, {"complete", true}, {"issues", Json::array()},
        {"pdf", Json{{"complete", true}, {"issues", Json::array()}}}};
}

void installAgentRoutes(ServiceDouble& service)
{
    service.on("POST", QStringLiteral("/v1/agent/runs"), [](const RecordedRequest& request) {
        std::string prompt;
        try {
            prompt = request.json().value("prompt", std::string());
        } catch (const JsonError&) {
            return ScriptedReply::json(422, Json{{"detail", Json::array({Json{{"loc", Json::array({"body"})}}})}});
        }
        return runReply(Json::array({
            Json{{"type", "status"}, {"label", "Leggo la richiesta"}, {"kind", "thinking"}},
            Json{{"type", "text"}, {"text", "Ricevuto: "}},
            Json{{"type", "text"}, {"text", prompt}},
            Json{{"type", "done"}},
        }));
    });
    service.reply("POST", QStringLiteral("/v1/agent/runs/{id}/tool-results"), ScriptedReply::json(200, Json::object()));
    service.on("POST", QStringLiteral("/v1/sessions/{id}/attachments"), [](const RecordedRequest& request) {
        Json body;
        try {
            body = request.json();
        } catch (const JsonError&) {
            return ScriptedReply::json(400, Json{{"detail", "Richiesta non leggibile."}});
        }
        return ScriptedReply::json(200,
            Json{{"name", body.value("name", std::string())}, {"pages", 1}, {"kind", "PDF"},
                {"notes", Json::array()}, {"readable", true}, {"new", true}});
    });
    service.reply("DELETE", QStringLiteral("/v1/sessions/{id}/attachments"), ScriptedReply::json(200, Json::object()));
    service.reply("DELETE", QStringLiteral("/v1/sessions/{id}/attachments/{name}"), ScriptedReply::json(200, Json::object()));
    service.reply("GET", QStringLiteral("/v1/sessions/{id}/source"), ScriptedReply::json(404, Json{{"detail", "Fonte non trovata."}}));
    service.reply("GET", QStringLiteral("/v1/sessions/{id}/source/file"), ScriptedReply::json(404, Json{{"detail", "Fonte non trovata."}}));
    service.on("POST", QStringLiteral("/v1/documents/review"), [](const RecordedRequest&) {
        return ScriptedReply::json(200, cleanReview(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    });
}

} // namespace quillory::testing
