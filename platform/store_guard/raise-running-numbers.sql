-- Raises the store's running numbers to the highest of each in the table
-- restore_numbers (kind, a, b, c, v): 'seq' rows name a table's
-- AUTOINCREMENT counter in a, 'no' rows an xxNO number by its NoType, NoCode
-- and NoBy in a, b and c; v is the number. A number that is higher already
-- stays; a counter or number the store lacks is added, unless it is 0: a
-- missing one counts from there already, and a take-up that raises nothing
-- writes nothing. restore-store.sh runs
-- it on the backup it puts in, and the programs on a store file they take up
-- after it changed while they were stopped, so that no number is given twice.
UPDATE sqlite_sequence SET seq = (SELECT max(CAST(v AS INTEGER)) FROM restore_numbers
   WHERE kind = 'seq' AND a = sqlite_sequence.name)
 WHERE seq < (SELECT max(CAST(v AS INTEGER)) FROM restore_numbers WHERE kind = 'seq' AND a = sqlite_sequence.name);
INSERT INTO sqlite_sequence (name, seq) SELECT a, max(CAST(v AS INTEGER)) FROM restore_numbers
 WHERE kind = 'seq' AND a NOT IN (SELECT name FROM sqlite_sequence)
   AND a IN (SELECT name FROM sqlite_master WHERE type = 'table') GROUP BY a
 HAVING max(CAST(v AS INTEGER)) > 0;
UPDATE xxNO SET NoNext = (SELECT max(CAST(v AS INTEGER)) FROM restore_numbers
   WHERE kind = 'no' AND a = xxNO.NoType AND b = xxNO.NoCode AND c = xxNO.NoBy)
 WHERE IFNULL(NoNext, 0) < (SELECT max(CAST(v AS INTEGER)) FROM restore_numbers
   WHERE kind = 'no' AND a = xxNO.NoType AND b = xxNO.NoCode AND c = xxNO.NoBy);
INSERT INTO xxNO (NoType, NoCode, NoBy, NoNext) SELECT a, b, c, max(CAST(v AS INTEGER)) FROM restore_numbers AS r
 WHERE kind = 'no' AND NOT EXISTS (SELECT 1 FROM xxNO WHERE NoType = r.a AND NoCode = r.b AND NoBy = r.c)
 GROUP BY a, b, c HAVING max(CAST(v AS INTEGER)) > 0;
