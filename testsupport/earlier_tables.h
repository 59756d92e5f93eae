#pragma once
// Tables as earlier versions of the program's schema made them, for the tests of what the schema
// and the set-up tool do to a user's existing database.

namespace testsupport {

// The record table as the schema made it before it had the indexes of the lists: the shape of
// the databases that users have.
inline const char* const kEarlierRecordTable = R"(
CREATE TABLE r_info (
    r_id    INT NOT NULL AUTO_INCREMENT,
    r_user  VARCHAR(64) NOT NULL DEFAULT '',
    r_type  TEXT,
    r_type1 TEXT,
    r_name  TEXT,
    r_pass  MEDIUMTEXT,
    r_trat  LONGTEXT,
    r_date  DATE,
    r_remar LONGTEXT,
    PRIMARY KEY (r_id),
    KEY r_info_user (r_user)
) ENGINE=InnoDB DEFAULT CHARACTER SET gbk COLLATE gbk_bin)";

}  // namespace testsupport
