/*
 * Switches the whole process to the C locale, for every category.
 */
#include "platform/locale.h"

#include <clocale>

namespace kp {

void UseCLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace kp
