/*
 * Compiles the budget template's members once, for the header's extern template declaration.
 */
#include "service/front/FrontBudget.h"

#include "service/front/FrontBudgetImpl.h"

namespace tovan::service::detail {

template class BasicFrontBudget<FrontRanking>;

}  // namespace tovan::service::detail
