#pragma once
#include <vector>

#include "core/store/HXDBFunctions.h"
#include "people/P2pUser.h"

// The person cache's statements, for the database tests and the database benchmark.
namespace tovan::test {

// The recent people, newest first, as the person cache reads them.
inline constexpr const char* kRecentPeople =
    "SELECT * from Latest_Selected_User_Table INNER JOIN User_Table ON "
    "Latest_Selected_User_Table.user_id=User_Table.pk_user_id LEFT OUTER JOIN Image_Table ON "
    "User_Table.image_table_id = Image_table.pk_image_id order by Latest_Selected_User_Table.update_timestamp DESC, "
    "Latest_Selected_User_Table.pk_latest_user_id DESC;";

// The statements that remember a picked person, as the person cache writes them.
inline std::vector<HXSQLQuery> rememberPerson(const P2pUser& p) {
    std::vector<HXSQLQuery> batch;
    if (p.isImageSentFromServer()) {
        batch.emplace_back(
            "INSERT or REPLACE INTO Image_Table (pk_image_id,image_id,image_update_date) VALUES (coalesce ((SELECT "
            "pk_image_id FROM Image_Table WHERE image_id = ?1),(SELECT max(pk_image_id) from Image_Table )+1),?1,?2)",
            HXSQLQuery::Parameters{p.profilePhotoId, p.ProfilePhotoUpdatedTime});
        batch.emplace_back(
            "INSERT or REPLACE INTO User_Table (pk_user_id,profile_status, profile_id, full_name, mobile_number, "
            "p2p_registration_status, image_table_id) VALUES (coalesce ((SELECT pk_user_id FROM User_Table WHERE "
            "mobile_number = ?4),(SELECT max(pk_user_id) from User_Table )+1),?2, ?1, ?3, ?4, ?5, (SELECT "
            "pk_image_id FROM  Image_Table WHERE  image_id=?6 AND image_update_date=?7))",
            HXSQLQuery::Parameters{p.strProfileId, p.profileStatus, p.strUserName, p.strMobileNumber,
                                   p.strRegisterInP2P, p.profilePhotoId, p.ProfilePhotoUpdatedTime});
    } else {
        batch.emplace_back(
            "INSERT or REPLACE INTO User_Table (pk_user_id,profile_status, profile_id, full_name, mobile_number, "
            "p2p_registration_status) VALUES (coalesce ((SELECT pk_user_id FROM User_Table WHERE mobile_number = "
            "?4),(SELECT max(pk_user_id) from User_Table )+1),?2, ?1, ?3, ?4,?5)",
            HXSQLQuery::Parameters{p.strProfileId, p.profileStatus.value_or(""), p.strUserName.value_or(""),
                                   p.strMobileNumber, p.strRegisterInP2P});
    }
    batch.emplace_back(
        "INSERT or REPLACE INTO Latest_Selected_User_Table (pk_latest_user_id,user_id, update_timestamp) VALUES "
        "(coalesce ((SELECT pk_latest_user_id FROM Latest_Selected_User_Table  WHERE user_id = (SELECT pk_user_id "
        "from User_Table WHERE mobile_number=?1)),(SELECT max(pk_latest_user_id) from Latest_Selected_User_Table "
        ")+1),(SELECT pk_user_id from User_Table WHERE mobile_number=?1), CURRENT_TIMESTAMP)",
        HXSQLQuery::Parameters{p.strMobileNumber});
    batch.emplace_back(
        "DELETE FROM Latest_Selected_User_Table WHERE pk_latest_user_id NOT IN (SELECT pk_latest_user_id FROM "
        "Latest_Selected_User_Table ORDER BY update_timestamp DESC, pk_latest_user_id DESC LIMIT 20)");
    batch.emplace_back("DELETE FROM User_Table WHERE pk_user_id NOT IN (SELECT user_id FROM Latest_Selected_User_Table)");
    batch.emplace_back(
        "DELETE FROM Image_Table WHERE pk_image_id NOT IN (SELECT image_table_id FROM User_Table UNION SELECT "
        "image_table_id FROM Merchant_Table)");
    return batch;
}

}  // namespace tovan::test
