/*
 * Builds the fixed connection settings, brace-initialized in field order: host, user, password,
 * database, port.
 */
#include "db/connection_settings.h"

ConnectionSettings BuiltInConnection() { return {"127.0.0.1", "kobrit", "kobrit", "ceshi1", 3306}; }
