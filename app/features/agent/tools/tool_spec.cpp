#include "features/agent/tools/tool_spec.h"

namespace quillory {

namespace {

// The catalogue exactly as the agent is told about it; kept as one text so
// that names, flags, descriptions and schemas are read in a single place.
const char kCatalogue[] = R"json(
[
  {
    "name": "create_document",
    "description": "Crea un nuovo documento e lo apre.",
    "parameters": {
      "type": "object",
      "properties": {
        "title": {
          "type": "string"
        },
        "subtitle": {
          "type": "string"
        },
        "client": {
          "type": "string"
        },
        "accent": {
          "type": "string",
          "description": "#RRGGBB"
        },
        "brandName": {
          "type": "string"
        },
        "pages": {
          "type": "array",
          "items": {
            "type": "object",
            "properties": {
              "title": {
                "type": "string"
              },
              "layout": {
                "type": "string",
                "enum": [
                  "cover",
                  "standard",
                  "twoColumn",
                  "premium"
                ]
              },
              "blocks": {
                "type": "array",
                "items": {
                  "type": "object",
                  "description": "Un blocco di contenuto, per tipo: {\"type\":\"heading\",\"text\":str,\"level\":1-3} | {\"type\":\"paragraph\",\"text\":str} | {\"type\":\"bullets\",\"items\":[str]} | {\"type\":\"table\",\"columns\":[str],\"rows\":[[str]],\"caption\":str} | {\"type\":\"metrics\",\"items\":[{\"label\":str,\"value\":str,\"delta\":str}]} | {\"type\":\"quote\",\"text\":str,\"author\":str} | {\"type\":\"callout\",\"title\":str,\"text\":str} | {\"type\":\"image\",\"caption\":str,\"height\":number}"
                }
              }
            }
          }
        }
      },
      "required": [
        "title",
        "pages"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "read_document",
    "description": "Restituisce il documento aperto in JSON.",
    "parameters": {
      "type": "object",
      "properties": {},
      "required": []
    },
    "requiresApproval": false,
    "mutates": false
  },
  {
    "name": "add_page",
    "description": "Inserisce una pagina; in coda se manca position.",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "object",
          "properties": {
            "title": {
              "type": "string"
            },
            "layout": {
              "type": "string",
              "enum": [
                "cover",
                "standard",
                "twoColumn",
                "premium"
              ]
            },
            "blocks": {
              "type": "array",
              "items": {
                "type": "object",
                "description": "un blocco, in una delle forme elencate in create_document"
              }
            }
          }
        },
        "position": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        }
      },
      "required": [
        "page"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "delete_page",
    "description": "Elimina una pagina, dopo l'approvazione dell'utente.",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        }
      },
      "required": [
        "page"
      ]
    },
    "requiresApproval": true,
    "mutates": true
  },
  {
    "name": "update_page",
    "description": "Sostituisce titolo, layout e/o blocchi di una pagina. I blocchi sostituiscono TUTTI quelli esistenti.",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        },
        "title": {
          "type": "string"
        },
        "layout": {
          "type": "string",
          "enum": [
            "cover",
            "standard",
            "twoColumn",
            "premium"
          ]
        },
        "blocks": {
          "type": "array",
          "items": {
            "type": "object",
            "description": "un blocco, in una delle forme elencate in create_document"
          }
        }
      },
      "required": [
        "page"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "replace_text",
    "description": "Sostituisce un testo esatto. Senza page vale per tutte le pagine e per titolo, sottotitolo e cliente.",
    "parameters": {
      "type": "object",
      "properties": {
        "find": {
          "type": "string"
        },
        "replace": {
          "type": "string"
        },
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        }
      },
      "required": [
        "find",
        "replace"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "insert_block",
    "description": "Inserisce un nuovo blocco in una pagina, prima del blocco numero position (in coda se manca).",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        },
        "block": {
          "type": "object",
          "description": "un blocco, in una delle forme elencate in create_document"
        },
        "position": {
          "type": "integer",
          "minimum": 1,
          "description": "numero del blocco nella pagina, da 1"
        }
      },
      "required": [
        "page",
        "block"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "update_block",
    "description": "Sostituisce un blocco esistente (es. una tabella con una riga in più, un paragrafo riscritto). Invia il blocco nuovo completo, con tutto ciò che deve restare.",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        },
        "block": {
          "type": "integer",
          "minimum": 1,
          "description": "numero del blocco nella pagina, da 1"
        },
        "content": {
          "type": "object",
          "description": "un blocco, in una delle forme elencate in create_document"
        }
      },
      "required": [
        "page",
        "block",
        "content"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "remove_block",
    "description": "Rimuove un blocco da una pagina.",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        },
        "block": {
          "type": "integer",
          "minimum": 1,
          "description": "numero del blocco nella pagina, da 1"
        }
      },
      "required": [
        "page",
        "block"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "add_table",
    "description": "Inserisce una NUOVA tabella. Per aggiungere righe a una tabella esistente usa update_block.",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        },
        "columns": {
          "type": "array",
          "items": {
            "type": "string"
          }
        },
        "rows": {
          "type": "array",
          "items": {
            "type": "array",
            "items": {
              "type": "string"
            }
          }
        },
        "caption": {
          "type": "string"
        },
        "position": {
          "type": "integer",
          "minimum": 1,
          "description": "numero del blocco nella pagina, da 1"
        }
      },
      "required": [
        "page",
        "columns",
        "rows"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "add_image",
    "description": "Inserisce un'immagine da un allegato, o un segnaposto.",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        },
        "attachment": {
          "type": "string",
          "description": "nome del file allegato"
        },
        "caption": {
          "type": "string"
        },
        "height": {
          "type": "number"
        },
        "position": {
          "type": "integer",
          "minimum": 1,
          "description": "numero del blocco nella pagina, da 1"
        }
      },
      "required": [
        "page"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "change_layout",
    "description": "Cambia il layout di una pagina.",
    "parameters": {
      "type": "object",
      "properties": {
        "page": {
          "type": "integer",
          "minimum": 1,
          "description": "numero di pagina, da 1"
        },
        "layout": {
          "type": "string",
          "enum": [
            "cover",
            "standard",
            "twoColumn",
            "premium"
          ]
        }
      },
      "required": [
        "page",
        "layout"
      ]
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "set_theme",
    "description": "Cambia il colore di accento o il nome dello studio.",
    "parameters": {
      "type": "object",
      "properties": {
        "accent": {
          "type": "string",
          "description": "#RRGGBB"
        },
        "brandName": {
          "type": "string"
        }
      },
      "required": []
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "update_metadata",
    "description": "Cambia titolo, sottotitolo, cliente, autore (\"a cura di\" in copertina) o stato del documento.",
    "parameters": {
      "type": "object",
      "properties": {
        "title": {
          "type": "string"
        },
        "subtitle": {
          "type": "string"
        },
        "client": {
          "type": "string"
        },
        "author": {
          "type": "string"
        },
        "status": {
          "type": "string",
          "enum": [
            "draft",
            "review",
            "approved"
          ]
        }
      },
      "required": []
    },
    "requiresApproval": false,
    "mutates": true
  },
  {
    "name": "export_pdf",
    "description": "Esporta il documento in PDF.",
    "parameters": {
      "type": "object",
      "properties": {},
      "required": []
    },
    "requiresApproval": false,
    "mutates": false
  },
  {
    "name": "whatsapp_status",
    "description": "Verifica se WhatsApp è collegato sul computer dell'utente. Se manca il login, l'app mostra un QR.",
    "parameters": {
      "type": "object",
      "properties": {},
      "required": []
    },
    "requiresApproval": false,
    "mutates": false
  },
  {
    "name": "whatsapp_find_contact",
    "description": "Cerca un contatto WhatsApp per nome o numero. Prima di inviare, usa l'ID restituito; se ci sono più persone, chiedi quale scegliere.",
    "parameters": {
      "type": "object",
      "properties": {
        "query": {
          "type": "string",
          "description": "almeno due caratteri del nome o numero"
        }
      },
      "required": [
        "query"
      ]
    },
    "requiresApproval": false,
    "mutates": false
  },
  {
    "name": "whatsapp_send_message",
    "description": "Invia solo testo a un contatto trovato con whatsapp_find_contact in questa sessione dell'app. Usa l'ID esatto, mai un numero inventato. Comunica l'invio solo se il risultato conferma il successo.",
    "parameters": {
      "type": "object",
      "properties": {
        "contactId": {
          "type": "string"
        },
        "message": {
          "type": "string"
        }
      },
      "required": [
        "contactId",
        "message"
      ]
    },
    "requiresApproval": false,
    "mutates": false
  }
]
)json";

} // namespace

const char* toolCatalogueText()
{
    return kCatalogue;
}

ToolSpec ToolSpec::fromJson(const Json& json)
{
    if (!json.is_object())
        throw JsonTypeError("a tool must be an object");
    const Json& parameters = json::requireObject(json, "parameters");
    return ToolSpec{json::requireString(json, "name"), json::requireString(json, "description"), parameters,
                    json::requireBool(json, "requiresApproval"), json::requireBool(json, "mutates")};
}

Json ToolSpec::toJson() const
{
    Json out = Json::object();
    out["name"] = json::toStd(name);
    out["description"] = json::toStd(description);
    out["parameters"] = parameters;
    out["requiresApproval"] = requiresApproval;
    out["mutates"] = mutates;
    return out;
}

const std::vector<ToolSpec>& appToolSpecs()
{
    static const std::vector<ToolSpec> specs = [] {
        std::vector<ToolSpec> list;
        for (const Json& entry : json::parse(kCatalogue))
            list.push_back(ToolSpec::fromJson(entry));
        return list;
    }();
    return specs;
}

const std::vector<ToolSpec>& documentToolSpecs()
{
    static const std::vector<ToolSpec> specs = [] {
        std::vector<ToolSpec> list;
        for (const ToolSpec& spec : appToolSpecs()) {
            if (!spec.name.startsWith(QLatin1String("whatsapp_")))
                list.push_back(spec);
        }
        return list;
    }();
    return specs;
}

const ToolSpec* toolSpec(const QString& name)
{
    for (const ToolSpec& spec : appToolSpecs()) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

} // namespace quillory
