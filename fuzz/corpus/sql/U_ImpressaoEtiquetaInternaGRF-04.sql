begin
  insert into dravo_pcp.arquivos_grf_impressao (id_arquivos_grf_impressao, id_arquivos_grf,
    descricao_pacote, nome_arquivo, data_impressao, usuario_impressao, estacao_trabalho, porta_impressao)
  values (dravo_pcp.sq_arquivos_grf_impressao.nextval, :id_arquivos_grf, :descricao_pacote,
    :nome_arquivo, sysdate, trim(user), :estacao_trabalho, :porta_impressao);
  commit;
end;