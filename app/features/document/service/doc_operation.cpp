/*
 * Maps the edit held by the variant to a fixed name through std::visit, with one lambda for each
 * alternative. None of the lambdas is generic, so a new alternative in DocOperation does not
 * compile until it is named here.
 */
#include "features/document/service/doc_operation.h"

#include "features/document/service/overloaded.h"

namespace quillory {

const char* operationName(const DocOperation& operation)
{
    // The names are string literals: the pointer stays valid for the whole run and must not be
    // freed.
    return std::visit(Overloaded{
                          [](const UpdateMetadata&) { return "UpdateMetadata"; },
                          [](const SetTheme&) { return "SetTheme"; },
                          [](const InsertBlock&) { return "InsertBlock"; },
                          [](const UpdateBlock&) { return "UpdateBlock"; },
                          [](const MoveBlock&) { return "MoveBlock"; },
                          [](const RemoveBlock&) { return "RemoveBlock"; },
                          [](const ReplaceText&) { return "ReplaceText"; },
                          [](const AddPage&) { return "AddPage"; },
                          [](const UpdatePage&) { return "UpdatePage"; },
                          [](const MovePage&) { return "MovePage"; },
                          [](const DeletePage&) { return "DeletePage"; },
                      },
                      operation);
}

} // namespace quillory
