#include "calibration/calibrationimage.h"

bool CalibrationImage::TransferImage(std::span<std::uint8_t>, int) {
    return false;
}
bool CalibrationImage::ExecuteFormulaLine(std::string_view, std::string&) {
    return false;
}
std::int16_t CalibrationImage::PadCell(int, int, int) {
    return 0;
}
std::uint32_t CalibrationImage::ImageChecksum32(std::span<const std::uint8_t>, std::size_t) {
    return 0;
}
CalChecksumResult CalChecksum32(std::span<std::uint8_t>, const VariableTable&, std::uint32_t*) {
    return CalChecksumResult::NotDeclared;
}
