function text = fit_message_text(mnemonic, varargin)
table = fit_messages();
row = find(strcmp(table(:, 1), mnemonic), 1);
text = sprintf(table{row, 2}, varargin{:});
end
