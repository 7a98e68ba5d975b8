#pragma once

// The recent-merchant lists as the merchant screens read them back, for the merchant tests
// and the cache benchmark: every column of the list joined to the merchant and its logo,
// newest first.
namespace tovan::test {

inline constexpr const char* kRecentPaidMerchants =
    "SELECT * FROM Latest_Transaction_Merchant_Table INNER JOIN Merchant_Table ON "
    "Latest_Transaction_Merchant_Table.merchant_id = Merchant_Table.pk_merchant_id LEFT OUTER JOIN Image_Table ON "
    "Merchant_Table.image_table_id = Image_Table.pk_image_id ORDER BY "
    "Latest_Transaction_Merchant_Table.update_timestamp DESC";

inline constexpr const char* kRecentSearchedMerchants =
    "SELECT * FROM Latest_Searched_Merchant_Table INNER JOIN Merchant_Table ON "
    "Latest_Searched_Merchant_Table.merchant_id = Merchant_Table.pk_merchant_id LEFT OUTER JOIN Image_Table ON "
    "Merchant_Table.image_table_id = Image_Table.pk_image_id ORDER BY "
    "Latest_Searched_Merchant_Table.update_timestamp DESC";

}  // namespace tovan::test
