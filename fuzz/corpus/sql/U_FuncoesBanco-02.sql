SELECT name USERNAME, user# USER_ID
    FROM sys.user$
    WHERE exists (select * from sys.sysauth$ privs, sys.user$ role
                          where privs.grantee# = user$.user#
                            and privs.privilege# = role.user#
                            and role.name = :ROLE)
      AND name = USER