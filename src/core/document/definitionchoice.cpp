/*
 * Lists the definition files a product offers and makes one of them the document's definition.
 * Listing only peeks at each file's ID values; loading goes through the document. First contact
 * with a controller joins the two by taking the first entry of the sorted list.
 */
#include "document/definitionchoice.h"

#include "definition/definitiontext.h"
#include "document/gdxdoc.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

std::vector<DefinitionChoice> ListDefinitionFiles(const std::string& productDirectory) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a directory that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(productDirectory, error)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string name = entry.path().filename().string();
        // The length test drops a file named just ".def"; the ending is matched case-sensitively.
        if (name.size() > 4 && name.ends_with(".def"))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<DefinitionChoice> choices;
    for (const std::string& name : names) {
        DefinitionChoice c;
        c.fileName = name;
        PeekApplicationID(productDirectory + "/" + name, c.logicalName, c.transmissionType,
                          c.description);
        if (!c.transmissionType.empty())
            choices.push_back(std::move(c));
    }
    return choices;
}

bool LoadChosenDefinition(CGDXDoc& doc, const DefinitionChoice& choice) {
    // Loading comes first, so a failure returns before the identity or the variables are touched.
    if (!doc.LoadDefinitionText(doc.productDirectory() + "/" + choice.fileName))
        return false;
    ApplicationIdentity& id = doc.identity();
    id.logicalName = choice.logicalName;
    id.transmissionType = choice.transmissionType;
    id.description = choice.description;
    id.definitionFileName = choice.fileName;
    doc.ClearVariables(0);
    doc.ReadApplicationID();
    doc.ParseDeclarations(doc.identification().freshCalibration);
    doc.RefreshViews(true);
    doc.SetModifiedFlag(true);
    return true;
}

bool StartWithController(CGDXDoc& doc) {
    if (!doc.IdentifyController(0, true))
        return false;
    if (doc.identity().transmissionType == ApplicationIdentity::NoTransmissionType) {
        const std::vector<DefinitionChoice> choices = ListDefinitionFiles(doc.productDirectory());
        if (!choices.empty() && LoadChosenDefinition(doc, choices.front()))
            doc.SetModifiedFlag(false); // nothing of the user's to save yet
    }
    // Reports only that the controller answered: an empty list or a definition that failed to load
    // still gives true.
    return true;
}
