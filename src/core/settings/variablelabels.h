#pragma once

#include <map>
#include <string>

class DefinitionText;

// The labels the settings pages give the calibration's variables: for every "UserOption"
// block of any section whose StoreFormula (or StoreFormula2, StoreFormula3) names a target
// ("F@AxleRatio = x"), the block's DisplayName without "&" and its closing colon, by the
// target's variable name. The first label found in text order wins. The definition's reader
// position is left as it was (the text is read through a copy).
std::map<std::string, std::string> VariableLabels(const DefinitionText& definition);
