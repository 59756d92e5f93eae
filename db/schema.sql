-- The account database: tables, and the program's own least-privilege account.
-- Load it as a database administrator, e.g.  mariadb -uroot < db/schema.sql
-- Safe to run again: it only adds what is missing, takes back what the program no longer needs,
-- and never drops or rewrites a row.

CREATE DATABASE IF NOT EXISTS ceshi1 DEFAULT CHARACTER SET gbk COLLATE gbk_bin;
USE ceshi1;

-- gbk stores every GBK character byte for byte; the binary collation makes the company and
-- server filters and DISTINCT compare texts exactly as they were typed.
--
-- r_pass and r_trat hold the enciphered fields, 2 * (n + 10) hexadecimal characters for a
-- plain text of n bytes: MEDIUMTEXT covers the longest password a one-line box takes
-- (32767 characters), LONGTEXT anything the multi-line registration info and remark can
-- carry within one statement.
--
-- The indexes spare the list and combo box statements a scan of the whole table. They have no
-- ORDER BY: rows come in the order of the index the server reads, and that must stay the
-- order of r_id, the order of a scan of the table. An index gives it only when the statement
-- fixes every column of the index by an equality (InnoDB orders equal keys by the primary
-- key), so each index holds exactly the columns one statement compares with '=', and no index
-- begins with a column that a statement compares by a range:
--   r_info_user_date     r_user = owner: all records of the owner. r_date is only carried
--                        along, so that a date range is checked in the index, entry after
--                        entry in the order of r_id, without reading the rows it does not
--                        list. An index that began (r_user, r_date) would list in date order.
--   r_info_company_user  r_type = company and r_user = owner: one company, and its servers.
--                        r_type comes first, so that no statement that fixes the owner alone
--                        can read it, which would give the order of the companies.
--   r_info_server_user   r_type1 = server, r_type = company and r_user = owner: one server. It
--                        cannot serve the list of a company, which would come in server order.
-- The company and server texts are indexed by their first 255 characters: longer texts are
-- stored whole as before and found by the same index, the server then comparing them whole.
-- A TEXT column cannot be indexed whole, so the companies of an owner and the servers of a
-- company (SELECT DISTINCT) still read every record of the owner or of the company.
CREATE TABLE IF NOT EXISTS r_info (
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
    KEY r_info_user_date (r_user, r_id, r_date),
    KEY r_info_company_user (r_type(255), r_user),
    KEY r_info_server_user (r_type1(255), r_type(255), r_user)
) ENGINE=InnoDB DEFAULT CHARACTER SET gbk COLLATE gbk_bin;

-- A table of an earlier shape gets the same indexes; its rows stay as they are. The index on
-- the owner alone is what r_info_user_date begins with. Once the table has this shape, nothing
-- here changes it again. Each step asks the server's catalogue first: MySQL takes neither
-- ADD KEY IF NOT EXISTS nor DROP KEY IF EXISTS, and the file is for MySQL and MariaDB alike.
SET @step = IF((SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE()
                AND table_name = 'r_info' AND index_name = 'r_info_user_date') = 0,
    'ALTER TABLE r_info ADD KEY r_info_user_date (r_user, r_id, r_date)', 'DO 0');
PREPARE step FROM @step;
EXECUTE step;
SET @step = IF((SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE()
                AND table_name = 'r_info' AND index_name = 'r_info_company_user') = 0,
    'ALTER TABLE r_info ADD KEY r_info_company_user (r_type(255), r_user)', 'DO 0');
PREPARE step FROM @step;
EXECUTE step;
SET @step = IF((SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE()
                AND table_name = 'r_info' AND index_name = 'r_info_server_user') = 0,
    'ALTER TABLE r_info ADD KEY r_info_server_user (r_type1(255), r_type(255), r_user)', 'DO 0');
PREPARE step FROM @step;
EXECUTE step;
SET @step = IF((SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE()
                AND table_name = 'r_info' AND index_name = 'r_info_user') > 0,
    'ALTER TABLE r_info DROP KEY r_info_user', 'DO 0');
PREPARE step FROM @step;
EXECUTE step;
DEALLOCATE PREPARE step;

CREATE TABLE IF NOT EXISTS u_name (
    u_id   INT NOT NULL AUTO_INCREMENT,
    u_user VARCHAR(64) NOT NULL,
    u_pass CHAR(32) NOT NULL,
    u_sdic INT NOT NULL DEFAULT 0,
    PRIMARY KEY (u_id)
) ENGINE=InnoDB DEFAULT CHARACTER SET gbk COLLATE gbk_bin;

CREATE TABLE IF NOT EXISTS login_record (
    l_id   BIGINT NOT NULL AUTO_INCREMENT,
    l_user VARCHAR(64) NOT NULL,
    l_date DATETIME NOT NULL,
    PRIMARY KEY (l_id)
) ENGINE=InnoDB DEFAULT CHARACTER SET gbk COLLATE gbk_bin;

-- The program signs in over TCP to 127.0.0.1 as kobrit, with the least it needs: it reads u_name
-- but never writes it, works the records, adds sign-ins and empties both tables by DELETE. The
-- account's name and password are in the program, so any local user can act as it: it can drop,
-- alter or truncate nothing.
CREATE USER IF NOT EXISTS 'kobrit'@'127.0.0.1' IDENTIFIED BY 'kobrit';
GRANT SELECT ON ceshi1.u_name TO 'kobrit'@'127.0.0.1';
GRANT SELECT, INSERT, UPDATE, DELETE ON ceshi1.r_info TO 'kobrit'@'127.0.0.1';
GRANT INSERT, DELETE ON ceshi1.login_record TO 'kobrit'@'127.0.0.1';

-- Earlier versions of this file granted DROP on both tables, for TRUNCATE. It is taken back
-- where it was granted: a REVOKE of a privilege the account does not hold fails, on MySQL as on
-- MariaDB, so the server's catalogue is asked first.
SET @step = IF((SELECT COUNT(*) FROM information_schema.table_privileges
                WHERE grantee = '''kobrit''@''127.0.0.1''' AND table_schema = 'ceshi1'
                AND table_name = 'r_info' AND privilege_type = 'DROP') > 0,
    'REVOKE DROP ON ceshi1.r_info FROM ''kobrit''@''127.0.0.1''', 'DO 0');
PREPARE step FROM @step;
EXECUTE step;
SET @step = IF((SELECT COUNT(*) FROM information_schema.table_privileges
                WHERE grantee = '''kobrit''@''127.0.0.1''' AND table_schema = 'ceshi1'
                AND table_name = 'login_record' AND privilege_type = 'DROP') > 0,
    'REVOKE DROP ON ceshi1.login_record FROM ''kobrit''@''127.0.0.1''', 'DO 0');
PREPARE step FROM @step;
EXECUTE step;
DEALLOCATE PREPARE step;

-- The built-in administrator. u_pass is the digest of the program's built-in password
-- (accounts-digest prints the digest of any password). Added only while no admin row exists,
-- so a row an administrator has changed or disabled is left as it is.
INSERT INTO u_name (u_user, u_pass, u_sdic)
SELECT 'admin', '819d6033b3a642cf9226271456e268fe', 0 FROM DUAL
WHERE NOT EXISTS (SELECT 1 FROM u_name WHERE u_user = 'admin');

-- Emptying the record table deletes its rows in a transaction, which an emptying the program
-- reported as failed can never complete later; new records get ids from 1 again only once that
-- deletion was committed, by this procedure. It runs with the privileges of whoever loads this
-- file (SQL SECURITY DEFINER), so the program's account needs neither ALTER nor DROP to change
-- the table's counter. Called late or twice it gives no new record an id that a record in the
-- table holds: InnoDB never sets the counter below the highest r_id there plus one. Created only
-- where it is missing, so that running this file again leaves it and its grant as they are;
-- CREATE PROCEDURE IF NOT EXISTS needs MariaDB 10.1.3 or MySQL 8.0.29. It comes last: on an older MySQL the file stops here with everything
-- else in place, and the program works but for numbering new records from 1 after an emptying.
CREATE PROCEDURE IF NOT EXISTS restart_record_ids() SQL SECURITY DEFINER
    ALTER TABLE r_info AUTO_INCREMENT = 1;
GRANT EXECUTE ON PROCEDURE ceshi1.restart_record_ids TO 'kobrit'@'127.0.0.1';
