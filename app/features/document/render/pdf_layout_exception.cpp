/*
 * Builds the Italian text of two page errors, putting the page number into the sentence and
 * keeping it in page_ as well, so a handler can read the number without parsing the text.
 */
#include "features/document/render/pdf_layout_exception.h"

namespace quillory {

PdfLayoutException::PdfLayoutException(int page)
    : AppException(QStringLiteral("La pagina %1 contiene più testo dello spazio disponibile. Suddividi il contenuto su "
                                  "più pagine prima di esportare il PDF.")
                       .arg(page)),
      page_(page)
{
}

PdfImageException::PdfImageException(int page)
    : AppException(QStringLiteral("L'immagine della pagina %1 non può essere letta: il file è danneggiato o in un "
                                  "formato non supportato.")
                       .arg(page)),
      page_(page)
{
}

} // namespace quillory
