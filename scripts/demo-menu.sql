-- The demo store's menu and dining area, for the kitchen control screen (its
-- menu tree and three-digit dish codes) and the dish-out screen (同區續出
-- reads the area of a table). The dishes are those of the sample print
-- files; beverages (KPtype B) stay out of the menu tree. The print files
-- carry no area, so every imported order is in area 0: the demo's tables
-- are there. A row is added only where the store lacks it, so an existing
-- store keeps its own data. Run with the sqlite3 shell (run.sh does).
-- The log's checkpoints are the programs' own (they record the file each
-- leaves): this shell copies nothing into the file, also when it is the
-- store's last session, as after programs that were killed.
.dbconfig no_ckpt_on_close on
PRAGMA wal_autocheckpoint = 0;
.timeout 5000
BEGIN;
INSERT INTO MENUTYPE (TypeNo, TypeName)
  SELECT t.no, t.name FROM (SELECT 1 AS no, '飯類' AS name UNION ALL SELECT 2, '麵類' UNION ALL SELECT 3, '套餐'
                            UNION ALL SELECT 9, '飲料') t
  WHERE NOT EXISTS (SELECT 1 FROM MENUTYPE m WHERE m.TypeNo = t.no);
INSERT INTO MENUITEM (TypeNo, ItemNo, ItemCode, ItemName, KPtype)
  SELECT i.type, i.no, i.code, i.name, i.station
  FROM (SELECT 1 AS type, 1 AS no, '101' AS code, '雞腿飯' AS name, 'K1' AS station
        UNION ALL SELECT 1, 2, '102', '排骨飯', 'K1'
        UNION ALL SELECT 2, 1, '201', '牛肉麵', 'K1'
        UNION ALL SELECT 2, 2, '202', 'Joe''s 麵', 'K1'
        UNION ALL SELECT 3, 1, '301', '套餐A', 'K1'
        UNION ALL SELECT 3, 2, '302', '薯條', 'K1'
        UNION ALL SELECT 9, 1, '901', '紅茶', 'B1'
        UNION ALL SELECT 9, 2, '902', '珍珠奶茶', 'B1'
        UNION ALL SELECT 9, 3, '903', '可樂', 'B1') i
  WHERE NOT EXISTS (SELECT 1 FROM MENUITEM m WHERE m.ItemCode = i.code);
INSERT INTO TBLAREA (AreaNo, AreaName)
  SELECT '0', '大廳' WHERE NOT EXISTS (SELECT 1 FROM TBLAREA WHERE AreaNo = '0');
-- The tables as the POS prints them on a dine-in order ("內用  12").
WITH RECURSIVE n(no) AS (SELECT 1 UNION ALL SELECT no + 1 FROM n WHERE no < 12)
INSERT INTO TBLINFO (AreaNo, TblNo, TblName)
  SELECT '0', n.no, '內用  ' || n.no FROM n
  WHERE NOT EXISTS (SELECT 1 FROM TBLINFO t WHERE t.TblName = '內用  ' || n.no);
COMMIT;
